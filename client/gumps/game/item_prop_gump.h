/** @file The item property window: a small overhead text over an item (or at the press point in its container's window) naming it and its numbered properties. */
#pragma once

#include "client/gumps/game/bark_gump.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/**
 * An overhead text of two lines in the bark font: the item's title (a numbered server text, led
 * by the amount and a space for a stackable item of more than one) in hue 1153, and below it in white the crafter ("crafted by" and the name) and the properties in
 * brackets, each a numbered text with its value, "/" between them (or the "unidentified" text
 * alone). It joins the object's chain of overhead texts. Over an item inside a container it
 * stands at the last press point in that container's window; without an open window there it
 * deletes itself when built. It lives BarkTimeModifier x 40 ms.
 */
class CItemPropGump : public CBarkGump {
public:
    static constexpr size_t kMostProperties = 10;
    static constexpr uint16_t kNoValue = 0xFFFF;
    static constexpr int32_t kHue = 1153;
    static constexpr uint32_t kCraftedBy = 1037009;
    static constexpr uint32_t kUnidentified = 1038000;

    CItemPropGump(CObj* item, uint32_t titleNumber);
    ~CItemPropGump() override;

    /** Keeps the first ten; a value of 0xFFFF shows no value. */
    void AddProperty(uint32_t number, uint16_t value);
    void SetCrafterName(const char* text, int length);
    /**
     * Lays the two lines out, records them in the journal and places the window over its item.
     * False when it deleted itself (its item lies in a container without an open window): the
     * caller must not use it then.
     */
    bool Build();

    void RenderText(int32_t hue) override;
    std::u16string WideText() const override;
    GumpTraits Traits() const override;

    const std::u16string& Title() const { return title_; }
    const std::u16string& Details() const { return details_; }

    /** Cleared when the server marks the item's properties as unidentified. */
    bool identified = true;

private:
    std::u16string title_;
    std::u16string details_;
    std::vector<std::pair<uint32_t, uint16_t>> properties_;
    std::string crafter_;
    int32_t titleWidth_ = 0;
    int32_t detailsWidth_ = 0;
};

/** Closes every item property window over the object of this serial. */
void CloseItemPropGumps(uint32_t serial);
