// A host system of its own for each test: a temporary system folder that RA names, holding the
// area file of one kind, and a working folder that the tool runs in. Its comparison of an area
// file names the first area that differs and shows both records, where a plain comparison of
// two strings of many kilobytes would show nothing a reader can use.
#pragma once

#include "rules/area_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_directory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

enum class HostFile { AreaFile, UndoFile, NewFile, SortedList, Listing };

// Whether the system folder holds the other kind's area file too, made from the same names.
enum class AreaFiles { OfTheKind, OfBothKinds };

class TestHost {
  public:
    const AreaKind& kind;
    TemporaryDirectory system;
    TemporaryDirectory working;

    // The area file holds a record per name, with patterned host bytes.
    TestHost(const AreaKind& area_kind, const std::vector<std::string>& names,
             AreaFiles area_files = AreaFiles::OfTheKind);

    std::filesystem::path path(HostFile file) const;
    std::filesystem::path path(const AreaKind& of_kind, HostFile file) const;

    void write_area_file(const std::string& bytes) const;
    std::string area_file_bytes() const;

    // The kind's command word, then the words given.
    std::vector<std::string> command(const std::vector<std::string>& words) const;

    // A run of exactly these words, with RA naming the system folder, in the working folder.
    ToolRun run_of(std::vector<std::string> words) const;
    ToolResult run(std::vector<std::string> words) const;

    void expect_area_file(const std::string& expected) const;
    // The work file is the old area file under a second name, and is compared as one.
    void expect_work_file(const std::string& expected) const;
    // After a SORT or MOVE: the system folder holds the area file and the work file alone, and
    // the work file the area file as it was before.
    void expect_undo_of(const std::string& original) const;
};

// What the system folder holds after the first change: the index of the history, the area file
// and the work file, in the order names_in gives them.
std::vector<std::string> names_after_a_change(const AreaKind& kind);

// Equal, or the first area that differs and a short dump of both records.
testing::AssertionResult same_area_file(const AreaKind& kind, const std::string& actual,
                                        const std::string& expected);
