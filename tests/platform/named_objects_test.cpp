// Named shared memory and named mutexes between processes: a name lives
// while somebody holds it, whoever ends without closing leaves nothing that
// counts, and a mutex whose owner dies passes to the next waiter.
#include "platform/sys/named_mutex.h"
#include "platform/sys/shared_memory.h"
#include "tests/support/peer_process.h"
#include "tests/support/scratch.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Each test has a Fenwold home of its own, so its names meet nobody else's.
class NamedObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("FENWOLD_HOME")) old_home_ = old;
        setenv("FENWOLD_HOME", (dir_.path() / "home").c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable is put back for the tests that
    // follow; an empty old_home_ stands for a variable that was not set.
    void TearDown() override {
        if (old_home_.empty())
            unsetenv("FENWOLD_HOME");
        else
            setenv("FENWOLD_HOME", old_home_.c_str(), 1);
    }
    std::string log() const { return dir_.file("peer.log"); }
    fwtest::scratch_dir dir_;
    std::string old_home_;
};

TEST_F(NamedObjects, NameLivesWhileHeldAndNewObjectsAreZero) {
    EXPECT_EQ(plat::shm_open_existing("area"), nullptr);
    // Starts as the opposite of the expected answer, so the check fails if shm_create leaves it
    // untouched.
    bool existed = true;
    plat::shm_handle a = plat::shm_create("area", 65536, &existed);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(existed);
    EXPECT_EQ(plat::shm_size(a), 65536u);
    auto* va = static_cast<uint8_t*>(plat::shm_map(a));
    ASSERT_NE(va, nullptr);
    EXPECT_EQ(va[100], 0);
    // This mark is looked for through a second handle, after two closes, and finally in a fresh
    // object, where it must be gone.
    va[100] = 42;

    // Asks for 4096 bytes under a name that already has 65536: the call joins the existing object
    // and the smaller size is ignored.
    plat::shm_handle b = plat::shm_create("area", 4096, &existed);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(existed);
    EXPECT_EQ(plat::shm_size(b), 65536u) << "an existing object keeps its size";
    plat::shm_handle c = plat::shm_open_existing("area");
    ASSERT_NE(c, nullptr);
    auto* vc = static_cast<uint8_t*>(plat::shm_map(c));
    EXPECT_EQ(vc[100], 42) << "one object seen through two handles";

    EXPECT_TRUE(plat::shm_close(a));
    EXPECT_TRUE(plat::shm_close(b));
    EXPECT_EQ(vc[100], 42) << "a view outlives the handles";
    EXPECT_TRUE(plat::shm_unmap(vc, 65536));
    EXPECT_TRUE(plat::shm_unmap(va, 65536));
    // The handle c alone has kept the name alive since a and b were closed; both views are already
    // unmapped, so nothing holds the object after this.
    EXPECT_TRUE(plat::shm_close(c));
    EXPECT_EQ(plat::shm_open_existing("area"), nullptr) << "the last close takes the name";

    plat::shm_handle again = plat::shm_create("area", 65536, &existed);
    EXPECT_FALSE(existed);
    auto* v = static_cast<uint8_t*>(plat::shm_map(again));
    EXPECT_EQ(v[100], 0) << "a new object starts from zeros";
    plat::shm_unmap(v, 65536);
    plat::shm_close(again);
}

TEST_F(NamedObjects, ObjectOfAnEndedHolderCountsAsGone) {
    fwtest::peer_process peer(FENWOLD_IPC_PEER, {"shm-orphan", "orphan"}, log());
    ASSERT_TRUE(peer.started());
    // The peer must have ended before the name is tried, or its object would still count as held.
    // The "made" line in its log proves there was an object to leave behind.
    EXPECT_EQ(peer.wait_exit(), 0);
    EXPECT_EQ(peer.count("made"), 1);
    EXPECT_EQ(plat::shm_open_existing("orphan"), nullptr);
    bool existed = true;
    plat::shm_handle h = plat::shm_create("orphan", 4096, &existed);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(existed);
    auto* v = static_cast<char*>(plat::shm_map(h));
    EXPECT_EQ(v[0], 0) << "nothing of the ended holder's content";
    plat::shm_unmap(v, 4096);
    plat::shm_close(h);
}

TEST_F(NamedObjects, NamesArePrivateToTheHome) {
    bool existed = false;
    plat::shm_handle h = plat::shm_create("shared name", 4096, &existed);
    ASSERT_NE(h, nullptr);
    // Changing the variable in the running process is enough: the home is looked up again for
    // later calls, while the handle h stays open under the first one.
    setenv("FENWOLD_HOME", (dir_.path() / "other").c_str(), 1);
    EXPECT_EQ(plat::shm_open_existing("shared name"), nullptr);
    EXPECT_EQ(plat::mutex_open("shared name"), nullptr);
    setenv("FENWOLD_HOME", (dir_.path() / "home").c_str(), 1);
    plat::shm_close(h);
}

TEST_F(NamedObjects, MutexIsRecursiveForItsOwnerOnly) {
    bool existed = true;
    // Created already owned, so the hold count is 1 and the wait below makes it 2. Two releases
    // are needed before another thread can get in, and a third one fails.
    plat::mutex_handle m = plat::mutex_create("lock", true, &existed);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(existed);
    EXPECT_EQ(plat::mutex_wait(m), plat::wait_result::acquired) << "the owner takes it again";

    plat::mutex_handle other = plat::mutex_open("lock");
    ASSERT_NE(other, nullptr);
    std::atomic<int> seen{-1};
    // Ownership belongs to a thread, so the contest needs a second one. The 50 ms limit keeps a
    // held mutex from blocking the test, and join makes sure the result is in before it is read.
    std::thread([&] {
        seen = static_cast<int>(plat::mutex_wait(other, 50));
        EXPECT_FALSE(plat::mutex_release(other)) << "a thread that does not own it";
    }).join();
    EXPECT_EQ(seen, static_cast<int>(plat::wait_result::timeout));

    EXPECT_TRUE(plat::mutex_release(m));
    std::thread([&] { seen = static_cast<int>(plat::mutex_wait(other, 50)); }).join();
    EXPECT_EQ(seen, static_cast<int>(plat::wait_result::timeout)) << "still held once";
    EXPECT_TRUE(plat::mutex_release(m));
    EXPECT_FALSE(plat::mutex_release(m));
    EXPECT_EQ(plat::mutex_wait(other, 0), plat::wait_result::acquired);
    EXPECT_TRUE(plat::mutex_release(other));
    plat::mutex_close(other);
    plat::mutex_close(m);
    EXPECT_EQ(plat::mutex_open("lock"), nullptr);
}

TEST_F(NamedObjects, MutexOfAKilledOwnerPassesToTheNextWaiter) {
    plat::mutex_handle m = plat::mutex_create("guard", false, nullptr);
    ASSERT_NE(m, nullptr);
    // The handle m stays open here throughout, so the name and its state outlive the peer.
    fwtest::peer_process peer(FENWOLD_IPC_PEER, {"mutex-die", "guard"}, log());
    ASSERT_TRUE(peer.started());
    // 128 plus the signal number is the usual way to report a death by signal; 9 is SIGKILL, which
    // cannot be caught, so the peer had no chance to release the mutex.
    EXPECT_EQ(peer.wait_exit(), 128 + 9);
    EXPECT_EQ(peer.count("held"), 1);
    // Abandoned still means taken: the caller owns the mutex and has to release it. The next wait
    // answers plain acquired, so the death is reported once.
    EXPECT_EQ(plat::mutex_wait(m, 5000), plat::wait_result::abandoned);
    EXPECT_TRUE(plat::mutex_release(m));
    EXPECT_EQ(plat::mutex_wait(m, 0), plat::wait_result::acquired) << "usable again";
    plat::mutex_close(m); // closing while owned releases first
    plat::mutex_handle again = plat::mutex_create("guard", false, nullptr);
    // A wait of 0 does not block, so it succeeds only if the close above really gave up ownership.
    EXPECT_EQ(plat::mutex_wait(again, 0), plat::wait_result::acquired);
    plat::mutex_close(again);
}

TEST_F(NamedObjects, MutexOfAThreadThatEndedHoldingItIsAbandoned) {
    plat::mutex_handle m = plat::mutex_create("thread guard", false, nullptr);
    ASSERT_NE(m, nullptr);
    plat::mutex_handle held = plat::mutex_open("thread guard");
    // The thread ends without a release while the handle held stays open, so its end alone must
    // free the mutex. The join puts that end before the wait below.
    std::thread([&] { EXPECT_EQ(plat::mutex_wait(held), plat::wait_result::acquired); }).join();
    EXPECT_EQ(plat::mutex_wait(m, 1000), plat::wait_result::abandoned);
    plat::mutex_release(m);
    plat::mutex_close(held);
    plat::mutex_close(m);
}

} // namespace
