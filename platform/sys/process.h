// Programs started by name with an argument vector. No shell ever sees the
// arguments, so a path with blanks or quotes is passed as one argument.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Starts `program` with the given arguments (the program's name is put in
// front of them). A bare name is looked for in the folder of this code
// first, then on PATH. Returns the process id, or -1 when it cannot start.
long start_program(std::string_view program, const std::vector<std::string>& args);

// Waits for a started program: its exit status (a signal death gives 128 +
// the signal), -1 when it cannot be waited for, -2 when it still runs after
// timeout_ms (a negative timeout waits without limit).
int wait_program(long pid, int timeout_ms);

// Starts a program that nobody waits for; it is reaped when it ends.
long start_program_detached(std::string_view program, const std::vector<std::string>& args);

// Opens a text file in the user's text editor: the program named by
// $FENWOLD_EDITOR, else the desktop's opener (xdg-open). The process id,
// or -1 when no editor could be started.
long open_in_editor(std::string_view path);

// This process's id.
long current_process_id();

// Has `renew` run in the child of every later fork, before fork returns
// there, while the child has only the thread that forked. It may only make
// its own state usable again (a lock another thread held at the fork stays
// held for good in the child). Call it as the program or plug-in loads.
void on_fork_child(void (*renew)());

} // namespace plat
