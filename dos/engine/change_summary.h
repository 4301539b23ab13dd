// The summary of a change of the area file on DOS, on standard error.
#pragma once

#include "dos/engine/area_change.h"

// The summary on standard error, as the host build words it.
void report_far_changes(const FarAreas& areas, const ChangeCounts& counts, Preview preview,
                        TextView unchanged_reason);
