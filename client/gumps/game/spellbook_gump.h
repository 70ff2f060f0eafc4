/** @file The spellbook: eight index pages of circles, a page per spell, the tabs and corners, casting by a double click, spell icons dragged out of it and cast from the desktop. */
#pragma once

#include "client/gumps/framework/draggable_gump.h"
#include "client/world/world_services.h"

#include <cstdint>
#include <vector>

struct DesktopRecord;
struct GumpOpenRequest;
class CContainerObj;

/**
 * An open spellbook. The spells it holds are the objects in the book's container, each one's
 * amount its spell number (numbers outside 1-64 are not spells and are left out). The current
 * page is odd: the left page, the right page being current + 1. Pages 1 to 8 are the index
 * pages of the eight circles, page 9 on one page per spell in the book's order. The book's
 * container points back at the window while it is open; the window finds the container by serial
 * before each use. Main thread only.
 */
class CSpellbookGump : public CDraggableGump {
public:
    static constexpr int kBookArt = 2220, kMinimizedArt = 2234, kPreviousArt = 2235, kNextArt = 2236;
    static constexpr int kFirstTabArt = 2225, kMarkerArt = 2221, kMarkerLineArt = 2223, kRuleArt = 2101;
    static constexpr int kFirstIconArt = 2240;
    static constexpr int kIndexPages = 8;
    static constexpr int kBookSound = 85;

    /** x of -1 centres the book on the play area. */
    CSpellbookGump(int x, int y, CContainerObj* book);
    ~CSpellbookGump() override;

    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void OnSingleClick(int x, int y) override;
    void OnDoubleClick(int x, int y) override;
    bool OnDragStart(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Spellbook, GumpFlag::AcceptsDrop}; }

    /** Reads the spells from the book's contents again and redraws. */
    void Refresh();
    void Redraw();
    /** The world says the book goes: the window forgets it before it is deleted. */
    void ForgetBook() { object = nullptr; }

    uint32_t serial() const { return serial_; }
    int currentPage() const { return current_; }
    /** Eight index pages and a page per spell. */
    int totalPages() const { return kIndexPages + static_cast<int>(spells_.size()); }
    /** The spell numbers the book holds, in its order. */
    const std::vector<int>& spells() const { return spells_; }
    /** Shows the pair whose left page is `page` (made odd), within the book. */
    void ShowPage(int wanted);

private:
    CContainerObj* container() const;
    /** The spells of a circle, in the book's order. */
    std::vector<int> spellsOfCircle(int circle) const;
    /** The spell under a point: an icon on a spell page, or a name on an index page; 0 for none. */
    int spellAt(int x, int y, bool namesToo) const;
    void cast(int number);
    void turn(int wanted);
    int lineHeight() const;

    uint32_t serial_ = 0;
    int current_ = 1;
    std::vector<int> spells_;
};

/** A spell's icon on the desktop: a double click casts the spell. */
class CSpellIconGump : public CDraggableGump {
public:
    CSpellIconGump(int x, int y, int spellIndex);

    void OnDrag(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnDoubleClick(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::SpellIcon, GumpFlag::NotClosable}; }

    int spellIndex() const { return spell_; }
    /** Just dragged out of a book: the icon follows the pointer (it holds the capture) until the button is let go. */
    void CarryWithPointer() { carried_ = true; }

private:
    int spell_ = 0;
    bool carried_ = false;
};

/** The spell icon of a spell index on the desktop, or null. */
CSpellIconGump* FindSpellIcon(int spellIndex);
/** The open spellbook window of a serial, or null. */
CSpellbookGump* FindSpellbookGump(uint32_t serial);
/** A desktop's spell icon (a spell number 1-64; any other is ignored) at a place. */
CSpellIconGump* OpenSpellIconAt(int x, int y, int spellNumber);
/**
 * The spellbook's window factory (gump id 0xFFFF): the window of a spellbook container, or its
 * open one raised (null then). A book the restored desktop asked for opens at its saved page.
 */
CGump* MakeSpellbookGump(const GumpOpenRequest& request);
/** What the desktop writes for a spell icon (kind 8) or a spellbook (kind 5); false for other windows. */
bool DescribeSpellWindow(CGump* gump, DesktopRecord& record);
/** The spellbooks' part of the world's window services: contents shown, a book that goes closes its window. */
ForwardingWorldGumpServices& SpellbookWorldGumps();
