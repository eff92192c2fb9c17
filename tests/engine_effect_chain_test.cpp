#include <gtest/gtest.h>

#include <string>

#include "engine/effect_chain.h"

namespace {

using Morvane::EffectChain;

// A processor that marks the block and hands back a buffer of its own.
struct Stage {
    char tag;
    std::string* trace;
    float own[32] = {};
    int releases = 0;

    static float* process(void* self, const float*, float* block) {
        auto* s = static_cast<Stage*>(self);
        *s->trace += s->tag;
        s->own[0] = block[0] * 10.0f + static_cast<float>(s->tag - 'a' + 1);
        return s->own;
    }
    static void release(void* self) { ++static_cast<Stage*>(self)->releases; }
    EffectChain::Entry entry() { return {this, nullptr, EffectChain::kSourceCount, &process, &release}; }
};

TEST(EffectChain, RunsEntriesInOrderEachOnThePreviousResult) {
    std::string trace;
    Stage a{'a', &trace}, b{'b', &trace}, c{'c', &trace};
    EffectChain chain;
    float block[32] = {};
    EXPECT_EQ(chain.process(block), block);   // empty: the block itself

    for (Stage* s : {&a, &b, &c}) ASSERT_TRUE(chain.append(s->entry()));
    const float* out = chain.process(block);
    EXPECT_EQ(trace, "abc");
    EXPECT_EQ(out, c.own);
    EXPECT_EQ(out[0], 123.0f);   // ((0·10 + 1)·10 + 2)·10 + 3
}

TEST(EffectChain, HoldsSixAndReleasesEachEntryOnce) {
    std::string trace;
    Stage stages[7] = {{'a', &trace}, {'b', &trace}, {'c', &trace}, {'d', &trace},
                       {'e', &trace}, {'f', &trace}, {'g', &trace}};
    {
        EffectChain chain;
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(chain.append(stages[i].entry()));
        EXPECT_FALSE(chain.append(stages[6].entry()));
        EXPECT_EQ(chain.size(), 6u);
        chain.clear();
        EXPECT_EQ(chain.size(), 0u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(stages[i].releases, 1);
        ASSERT_TRUE(chain.append(stages[0].entry()));
    }   // the destructor releases what is left
    EXPECT_EQ(stages[0].releases, 2);
    EXPECT_EQ(stages[6].releases, 0);
}

} // namespace
