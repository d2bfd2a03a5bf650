/*
 * Loads a library and looks up functions in it, with a handler recording the boxes that failures
 * show. The last argument of both loaders asks for such a box and the first is its owner window. A
 * lookup needs the handle from load_library, so the calls go in that order.
 */
#include "platform/ui/message_box.h"
#include "store/base/libraries.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Libraries : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r);
            return plat::id_ok;
        });
    }
    void TearDown() override { plat::set_message_box_handler({}); }
    std::vector<plat::message_box_request> boxes;
};

TEST_F(Libraries, LoadsALibraryAndOneOfItsFunctions) {
    void* lib = nullptr;
    ASSERT_EQ(load_library(3, "fwtestmod", &lib, 1), 1);
    void* f = nullptr;
    ASSERT_EQ(load_function(3, lib, "fwtestmod_answer", &f, 1), 1);
    EXPECT_EQ(reinterpret_cast<int (*)()>(f)(), 42);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(load_function(3, lib, "missing_function", &f, 1), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error: Cannot load missing_function Function. Number 127");
    EXPECT_EQ(boxes[0].caption, "Load function");
}

TEST_F(Libraries, FailuresAreToldOnlyWhenAsked) {
    // Starts as a value other than null, so the check below proves that a failed load resets it.
    void* lib = reinterpret_cast<void*>(1);
    EXPECT_EQ(load_library(3, "no_such_library", &lib, 0), 0);
    EXPECT_EQ(lib, nullptr);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(load_library(3, std::string(200, 'x').c_str(), &lib, 1), 0);
    ASSERT_EQ(boxes.size(), 1u);
    // The name alone has 200 characters, yet the whole text must come to 103.
    EXPECT_EQ(boxes[0].text.size(), 103u); // long names are cut
    EXPECT_EQ(boxes[0].caption, "Load Library");
    EXPECT_EQ(boxes[0].owner, 3u);
    EXPECT_TRUE(boxes[0].style & plat::mb_iconinformation);

    // Unlike load_library, a lookup without a library must leave its output alone; the marker
    // value shows that.
    void* f = reinterpret_cast<void*>(2);
    EXPECT_EQ(load_function(3, nullptr, "EditWellHeader", &f, 1), 0);
    EXPECT_EQ(f, reinterpret_cast<void*>(2)); // left as it was
    EXPECT_EQ(boxes.back().text, "Error: Cannot load EditWellHeader Function. (Library not loaded)");
}

} // namespace
