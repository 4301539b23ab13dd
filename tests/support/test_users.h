// The users the tests give files to, or run the tool as, where they run as root: the host's
// service user and group, an operator in no group of the host's, and another user of the
// machine who may write into a shared folder. None of them need exist.
#pragma once

#include <filesystem>
#include <string>

constexpr unsigned host_user = 4242;
constexpr unsigned host_group = 4243;
constexpr unsigned operator_user = 5000;
constexpr unsigned other_user = 65534;

// The user's name as the tool shows it: the system's name, or "user N" where it has none.
std::string user_name(unsigned user);

// Gives the file (a link itself, never what it leads to) an owner, a group and, unless it is a
// link, a mode; a test that cannot stops at once.
void give(const std::filesystem::path& path, unsigned mode, unsigned owner, unsigned group);
