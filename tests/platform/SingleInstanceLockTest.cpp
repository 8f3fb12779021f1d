/*
 * Checks that a lock name has one holder at a time, both within one process and against a child
 * process, and that a refusal is told apart from a failure. The fixture's runtime directory is set
 * up before each test body and outlives the locks declared in it. A hold can end by release() or
 * by the death of the holding process.
 */
#include "platform/SingleInstanceLock.h"

#include "support/ChildProcess.h"
#include "support/PrivateRuntimeDir.h"

#include <gtest/gtest.h>

using platform::SingleInstanceLock;

namespace {

class SingleInstanceLockTest : public testing::Test
{
protected:
    PrivateRuntimeDir m_runtime;
};

} // namespace

TEST_F(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstReleases)
{
    SingleInstanceLock first("TavoV1");
    EXPECT_TRUE(first.isHeld());
    EXPECT_FALSE(first.alreadyExists());

    SingleInstanceLock second("TavoV1");
    EXPECT_FALSE(second.isHeld());
    EXPECT_TRUE(second.alreadyExists());
    // Losing to another holder is no error: the code stays 0, unlike the unusable name below.
    EXPECT_EQ(second.errorCode(), 0);

    SingleInstanceLock other("OtherName");
    EXPECT_TRUE(other.isHeld());

    first.release();
    SingleInstanceLock third("TavoV1");
    EXPECT_TRUE(third.isHeld());
}

TEST_F(SingleInstanceLockTest, LockOfAKilledHolderIsFree)
{
    ChildProcess child([](const auto& tell) {
        SingleInstanceLock lock("TavoV1");
        tell(lock.isHeld() ? 'y' : 'n');
        // The child waits here with the lock in scope, so the parent finds it held.
        ChildProcess::waitForParent();
        return 0;
    });
    ASSERT_EQ(child.hear(), 'y');
    {
        // The block ends this refused object before the kill, so the last lock meets only what the
        // child left.
        SingleInstanceLock refused("TavoV1");
        EXPECT_TRUE(refused.alreadyExists());
    }
    child.kill();
    SingleInstanceLock after("TavoV1");
    EXPECT_TRUE(after.isHeld());
}

TEST_F(SingleInstanceLockTest, UnusableNameIsAFailureNotAnotherHolder)
{
    SingleInstanceLock lock("../TavoV1");
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.alreadyExists());
    EXPECT_NE(lock.errorCode(), 0);
}
