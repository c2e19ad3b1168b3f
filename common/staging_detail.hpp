// What the channel table and the staged outputs ask of each other; for
// channels.cpp and the staged outputs' files (common/stag*.cpp) only.
#pragma once

#include <string>
#include <string_view>

namespace zorva::chan::detail {

// The channel table's side.
void flush_units(const std::string& path);                          // flush the units open on PATH
void repoint_units(const std::string& from, const std::string& to);  // the units on FROM now reach TO
void close_units(const std::string& path);                          // close the units on PATH, keeping it
std::string trimmed_name(std::string_view name);                    // trailing blanks dropped

// The staged outputs' side.
// The temporary file of the staged NAME; "" when NAME is not staged.
std::string staged_temp(const std::string& name);
// Stages NAME (opened with Status::Replace): 0 with its new temporary file
// in PATH, 1 when it is refused (a directory, a link of another user, a
// folder that is no longer the one held for it, no temporary file could be
// made), -1 when no Staging is open.
int stage(const std::string& name, std::string& path);
// The file open on FD is the staged file PATH that stage() made; without
// FD, the name PATH still leads to that file, in the folder it was made in.
bool staged_is(const std::string& path, int fd = -1);
// The name to reach the file PATH by (a staged file, or a name that is
// not staged): through the descriptor of the folder the staged file was
// made in, or of the folder held for the name, whatever the folder's name
// leads to now (PATH itself where the system gives no such name, or no
// folder is held); "" when PATH is no staged file and its folder part no
// longer leads to the folder held for it.
std::string way_to(const std::string& path);
// Removes the staged file PATH from the folder it was made in, and forgets
// it; false when PATH is no staged file.
bool unstage(const std::string& path);
// Around the life of a named scratch file: a signal that ends the run
// waits until the name is gone.
void naming_begin();
void naming_end();
// At reset: the staged files removed, no Staging open, no file kept, no
// folder held.
void end_staging();

}  // namespace zorva::chan::detail
