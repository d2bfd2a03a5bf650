/*
 * Loads a small test module by name, calls a function found in it, and checks the error numbers
 * for a missing library, a missing function and a null module. Each successful load is paired with
 * a free_module.
 */
#include "platform/sys/library.h"

#include <gtest/gtest.h>

namespace {

TEST(Library, LoadsByNameBesideThisCodeAndFindsFunctions) {
    long error = 0;
    plat::module_handle m = plat::load_module("fwtestmod", &error);
    ASSERT_NE(m, nullptr);
    auto answer = reinterpret_cast<int (*)()>(plat::module_function(m, "fwtestmod_answer", &error));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(plat::module_function(m, "no_such_function", &error), nullptr);
    EXPECT_EQ(error, plat::error_function_not_found);
    plat::free_module(m);
    // The old suffix of a library name is accepted.
    m = plat::load_module("fwtestmod.dll", &error);
    EXPECT_NE(m, nullptr);
    plat::free_module(m);
}

TEST(Library, MissingLibrariesAndFunctionsGiveErrorNumbers) {
    long error = 0;
    EXPECT_EQ(plat::load_module("no_such_library_here", &error), nullptr);
    EXPECT_EQ(error, plat::error_module_not_found);
    // Cleared so that the number checked below must come from this call and not from the failed
    // load.
    error = 0;
    EXPECT_EQ(plat::module_function(nullptr, "f", &error), nullptr);
    EXPECT_EQ(error, plat::error_function_not_found);
}

} // namespace
