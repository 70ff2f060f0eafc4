/** @file Tests of the chain of window services that the world calls: links taken off in any order leave the others standing. */
#include "client/world/world_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

/** A link that writes its name when the radar is asked for, then passes the call on. */
class NamedLink final : public ForwardingWorldGumpServices {
public:
    NamedLink(char name, std::string& heard) : name_(name), heard_(heard) {}
    void RenderRadar() override
    {
        heard_ += name_;
        next->RenderRadar();
    }

private:
    char name_;
    std::string& heard_;
};

TEST(WorldGumpChain, LinksComeOffInAnyOrder)
{
    // Chained a, b, c: calls go c, b, a. Every order of taking them off keeps the rest in order.
    std::array<int, 3> order = {0, 1, 2};
    do {
        std::string heard;
        NamedLink a('a', heard), b('b', heard), c('c', heard);
        std::array<NamedLink*, 3> links = {&a, &b, &c};
        for (NamedLink* link : links)
            ChainWorldGumpServices(*link);
        std::string left = "cba";
        for (int taken : order) {
            UnchainWorldGumpServices(*links[static_cast<size_t>(taken)]);
            left.erase(left.find(static_cast<char>('a' + taken)), 1);
            SCOPED_TRACE("took off " + std::string(1, static_cast<char>('a' + taken)) + ", left " + left);
            ASSERT_EQ(worldGumpServicesSlot().installed(), !left.empty());
            if (left.empty())
                break;
            heard.clear();
            worldGumps().RenderRadar();
            EXPECT_EQ(heard, left);
        }
        // A link taken off can go on again, over what is there.
        ChainWorldGumpServices(b);
        ChainWorldGumpServices(a);
        heard.clear();
        worldGumps().RenderRadar();
        EXPECT_EQ(heard, "ab");
        UnchainWorldGumpServices(b);
        UnchainWorldGumpServices(a);
        EXPECT_FALSE(worldGumpServicesSlot().installed());
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace
