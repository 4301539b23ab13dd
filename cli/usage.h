// Printing the banner, the line every run prints first; the banner, the usage screen and the
// short help are the rules' texts, the same in both builds.
#pragma once

#include "platform/report.h"
#include "rules/command_texts.h"

void print_banner(Channel channel);
