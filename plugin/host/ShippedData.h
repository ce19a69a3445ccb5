#pragma once
// The files the plugin ships with (rank titles, the dye table, the starter recipe book and buff list) and
// how a plugin folder gets them: they lie in a shared data folder beside the library (share/plimo, laid out
// as the plugin folder is) and are copied into the plugin folder where it lacks them, on every start, so a
// new folder is ready at once and a player's own edits are never overwritten.
#include <string>
#include <vector>

namespace plimo {

// The shared data folder of the library this code is linked into, with a trailing "/": the first of
// <library folder>/share/plimo (the build tree) and <library folder>/../../share/plimo (installed, the
// library in lib/plimo/) that exists; empty when neither does.
std::string ShippedDataFolder();

// A program installed beside the library (<library folder>/../../bin/name, the library in lib/plimo/); empty
// when there is none.
std::string InstalledProgram(const std::string& name);

// Copies every regular file under shipped into the same relative place under pluginFolder where no file is
// there yet (each through a temporary file, renamed into place). Returns the relative paths copied; a file
// that cannot be copied is left out and named in failures.
std::vector<std::string> CopyMissingShippedFiles(const std::string& shipped, const std::string& pluginFolder,
                                                 std::vector<std::string>* failures = nullptr);

} // namespace plimo
