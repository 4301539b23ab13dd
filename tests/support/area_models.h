// The one view the tests and the fuzz targets take of an area file as records, and the models of
// what SORT and MOVE make of one. The models are written record by record, as plainly as the
// layouts can be said, so that the tool's faster ways of reaching them have something
// independent to be held to.
#pragma once

#include "rules/area_file.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using Records = std::vector<std::string>;

// The whole records of an area file, each as its bytes; a cut-off last record is left out.
Records records_of(const AreaKind& kind, std::string_view file_bytes);

std::string joined(const Records& records);

// As many bytes as the length byte gives, cut at the record's end.
std::string name_of(const AreaKind& kind, std::string_view record);

bool is_empty_record(std::string_view record);

// The record with its length byte cleared: an empty area that keeps every other byte.
std::string emptied(std::string record);

// What the line sorter orders a line by: A to Z folded, followed by a line end, compared byte
// by byte as unsigned values.
std::string line_sort_key(std::string_view line);

// What SORT orders a named record by: the name with blanks as underscores and A to Z folded,
// followed by a line end, compared byte by byte as unsigned values.
std::string sort_key(const AreaKind& kind, std::string_view record);

// SORT of areas lower to upper (from 1; an upper of 65535 or past the end is the last area):
// the named records of the range in the stable order of their keys, then as many copies of the
// file's first empty area as the range had empty areas. A range that starts past the end
// leaves the file as it was.
Records model_sort(const AreaKind& kind, const Records& old, std::size_t lower, std::size_t upper);

// MOVE of areas lower to upper (from 1, within the file) to destination, by its three cases:
// towards the start, towards the end by less than the block's length, and past the block's own
// end. Blanks carry the bytes of the area before the block, or of the last area when the block
// starts at area 1; blanks past the old end carry those of the last area.
Records model_move(const Records& old, std::size_t lower, std::size_t upper,
                   std::size_t destination);

// The same models, from one area file to another.
std::string sorted_file(const AreaKind& kind, std::string_view file, std::size_t lower,
                        std::size_t upper);
std::string moved_file(const AreaKind& kind, std::string_view file, std::size_t lower,
                       std::size_t upper, std::size_t destination);
