// The texts of the library's error codes that a default settings root
// carries in its message file (program/messages.ini): one section per code
// the library raises. The pass-through code 1000001 has none: its entries
// are traces, whose texts are their own. A "%s" takes one of the texts a report passes, in
// order, so each text holds as many as the code's reports pass.
#pragma once
#include <string>
#include <vector>

struct message_text {
    int code;
    std::vector<const char*> lines; // STR_0, STR_1, ...
};

const std::vector<message_text>& library_messages();

// The whole message file of a default root.
std::string library_messages_file();

// Adds to an existing message file the sections it lacks; the sections it
// has, edited or not, stay as they are. False when the file cannot be written.
bool add_missing_messages(const std::string& file);
