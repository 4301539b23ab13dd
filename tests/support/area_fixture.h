// Area files built in code: a record per name (an empty name is an empty area), with the
// host bytes around the name either zero or a pattern that tells every record apart.
#pragma once

#include "rules/area_file.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

enum class HostBytes { Zero, Patterned };

// One record: the name (its length byte is the name's length, unless `length_byte` is given)
// and host bytes that, when patterned, depend on `seed`.
std::string make_area_record(const AreaKind& kind, const std::string& name, HostBytes host_bytes,
                             unsigned seed);

std::string make_area_record_with_length(const AreaKind& kind, const std::string& name,
                                         unsigned length_byte, HostBytes host_bytes, unsigned seed);

// A whole area file: record k (from 1) carries names[k - 1] and seed k.
std::string make_area_file(const AreaKind& kind, const std::vector<std::string>& names,
                           HostBytes host_bytes = HostBytes::Patterned);

void write_area_file(const std::filesystem::path& path, const AreaKind& kind,
                     const std::vector<std::string>& names,
                     HostBytes host_bytes = HostBytes::Patterned);

// "Area 1" to "Area count", one for each area.
std::vector<std::string> numbered_names(std::size_t count);

// The names of an area file's records, in order (an empty area gives "").
std::vector<std::string> area_names_of(const AreaKind& kind, const std::string& file_bytes);
