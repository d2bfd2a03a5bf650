// A palette file or a .btm file that replaces another reaches the disk under
// its temporary name before the rename, and the rename itself is made
// durable by a sync of the folder.
#include "graphics/combo/combo_bitmap.h"
#include "graphics/palette/palette_files.h"
#include "tests/graphics/support/palette_fixture.h"
#include "tests/support/sync_recorder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class PaletteDurability : public fwtest::PaletteFixture {
  protected:
    std::string path(const std::string& name) const { return user_folder() + "/" + name; }
    std::vector<std::string> published(const std::string& file) const {
        return {"sync " + file + ".new", "rename " + file + ".new " + file, "sync " + user_folder()};
    }
};

TEST_F(PaletteDurability, APaletteFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
    ASSERT_EQ(set_palette(window, "grey", nullptr, 0), 1);
    fwtest::sync_recorder ops;
    {
        plat::scoped_file_layer use(ops);
        ASSERT_EQ(write_palette_file(0, user_folder().c_str(), 0, "rb", "Grey over red-blue",
                                     palette_state().slots[0].palette, 240, nullptr),
                  1);
    }
    EXPECT_EQ(ops.steps, published(path("rb.npl")));
}

TEST_F(PaletteDurability, ABtmFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
    ASSERT_EQ(set_palette(window, "rainbow", nullptr, 0), 1);
    COMBO_BITMAP* b = new_combo_bitmap(8, 4);
    ASSERT_EQ(create_combo_bitmap(nullptr, b, 0, 0.0f, 1.0f, combo_dib), 1);
    fwtest::sync_recorder ops;
    {
        plat::scoped_file_layer use(ops);
        EXPECT_EQ(save_to_btm(nullptr, "kept", b, combo_dib), 1);
    }
    destroy_combo_bitmap(&b, combo_both);
    EXPECT_EQ(ops.steps, published(path("kept.btm")));
}

} // namespace
