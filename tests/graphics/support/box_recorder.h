// Records the message boxes the code under test shows and answers each with
// its first button, for as long as the recorder lives.
#pragma once
#include "platform/ui/message_box.h"

#include <string>
#include <vector>

namespace fwtest {

class box_recorder {
  public:
    box_recorder() { listen(); }
    // Takes the boxes back from whoever set a handler since.
    void listen() {
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r);
            return plat::message_box_first_answer(r.style);
        });
    }
    ~box_recorder() { plat::set_message_box_handler({}); }
    box_recorder(const box_recorder&) = delete;
    box_recorder& operator=(const box_recorder&) = delete;
    std::vector<plat::message_box_request> boxes;
};

} // namespace fwtest
