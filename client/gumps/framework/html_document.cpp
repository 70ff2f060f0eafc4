/** @file The HTML dialect of text boxes: colours, and the document of styled runs and links a text parses into. */
#include "client/gumps/framework/html_document.h"

#include <algorithm>
#include <map>

namespace {

// Upper-cases only the ASCII letters a to z. Every other code unit, accented letters included,
// comes back unchanged, so tag and attribute names match without regard to case only in ASCII.
char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Copy of the text with upper() applied to each code unit. It is used for tag names, attribute
// names and keyword values, so "center", "Center" and "CENTER" compare equal.
std::u16string upperCase(std::u16string_view text)
{
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

// Space, tab, carriage return and line feed are the only separators between a tag name and its
// attributes, and between one attribute and the next.
bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Value 0 to 15 of one hex digit in either case, or -1 so that HtmlParseColor can reject the whole
// colour.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    c = upper(c);
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

/** The attributes of a tag (after its name): upper-case names, values with their quotes taken off. */
std::map<std::u16string, std::u16string> readAttributes(std::u16string_view text)
{
    // Worked example: the text 'size=3 COLOR = "#FF0000" int' gives SIZE to 3, COLOR to #FF0000
    // and INT to an empty value. A name seen twice keeps its first value, because emplace does not
    // overwrite.
    std::map<std::u16string, std::u16string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const size_t nameStart = i;
        while (i < text.size() && !isBlank(text[i]) && text[i] != u'=')
            ++i;
        std::u16string name = upperCase(text.substr(nameStart, i - nameStart));
        std::u16string value;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        // A name without '=' gets an empty value, which is enough for flags such as INT that are
        // only tested for presence.
        if (i < text.size() && text[i] == u'=') {
            ++i;
            while (i < text.size() && isBlank(text[i]))
                ++i;
            // A quoted value may hold blanks. With no closing quote it runs to the end of the
            // text, and i then passes the end, which ends the outer loop.
            if (i < text.size() && text[i] == u'"') {
                const size_t end = text.find(u'"', i + 1);
                const size_t stop = end == std::u16string_view::npos ? text.size() : end;
                value = text.substr(i + 1, stop - i - 1);
                i = stop + 1;
            } else {
                // An unquoted value runs to the next blank, so any quote inside it is kept as an
                // ordinary character.
                const size_t valueStart = i;
                while (i < text.size() && !isBlank(text[i]))
                    ++i;
                value = text.substr(valueStart, i - valueStart);
            }
        }
        // An empty name, as in text that starts with '=', is dropped; its value was still
        // consumed, so reading goes on after it.
        if (!name.empty())
            out.emplace(std::move(name), std::move(value));
    }
    return out;
}

/** A colour attribute: a name, else a value; -1 when neither gives one within 0..0x7FFF. */
int32_t colourAttribute(std::u16string_view value)
{
    // Names are tried first, so "RED" gives 0x7C00. Other text goes through HtmlParseColor, where
    // "#FFFFFF" gives 0x7FFF and "40000" gives 40000, which the range check below turns into -1.
    int32_t colour = HtmlColorByName(value);
    if (colour < 0)
        colour = HtmlParseColor(value);
    return colour >= 0 && colour <= 0x7FFF ? colour : -1;
}

// Reads only the leading decimal digits: "12px" gives 12, and "+2" and "" give 0. The sum is kept
// in 64 bits and clamped at each step, so long digit strings stop at 0x7FFFFFFF instead of
// overflowing.
int32_t decimal(std::u16string_view text)
{
    int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = std::min<int64_t>(value * 10 + (c - u'0'), 0x7FFFFFFF);
    }
    return static_cast<int32_t>(value);
}

// Formatting in force at the current point of the body. It is copied into each run on flush and
// saved on open_ when an element starts, so closing the element puts back exactly what was in
// force before it.
struct RunState {
    uint32_t style = 0;
    // -1 means the document's text colour; for link, -1 means outside any link. The indent grows
    // by 20 for each open BQ.
    int32_t colour = -1;
    int32_t link = -1;
    int32_t indent = 0;
};

// Turns the body into runs. Characters gather in pending_ while state_ stays the same, and every
// tag that changes the state first flushes them into an HtmlElement that carries the old state.
// open_ is a stack of element names, each with the state from before it, which close() and
// /BASEFONT pop.
class BodyParser {
public:
    BodyParser(HtmlDocument& document, uint32_t extraStyle) : doc_(document), extraStyle_(extraStyle)
    {
        // Room for the runs and open elements of most texts at once, instead of growing one by one.
        doc_.elements.reserve(16);
        open_.reserve(8);
    }

    // Handles escapes so that HtmlPlainText output reads back as the text it was made from: a
    // backslash takes the next character as text, and a '<' inside double quotes is text rather
    // than the start of a tag.
    void parse(std::u16string_view body)
    {
        size_t i = 0;
        // Each unescaped double quote flips this flag and is itself kept in the text. An odd count
        // leaves every later '<' as plain text.
        bool quoted = false;
        while (i < body.size()) {
            // Plain characters up to the next backslash, quote or tag start go in at once.
            const size_t plain = std::min(body.find_first_of(u"\\\"<", i), body.size());
            if (plain > i) {
                pending_.append(body.substr(i, plain - i));
                i = plain;
                continue;
            }
            const char16_t c = body[i];
            // A lone backslash at the very end fails this test and falls through to be kept as a
            // plain character.
            if (c == u'\\' && i + 1 < body.size()) {
                pending_ += body[i + 1];
                i += 2;
                continue;
            }
            if (c == u'"')
                quoted = !quoted;
            if (c != u'<' || quoted) {
                pending_ += c;
                ++i;
                continue;
            }
            // A tag with no '>' takes the rest of the body, and i moves one past the end, which
            // ends the loop.
            size_t end = body.find(u'>', i);
            if (end == std::u16string_view::npos)
                end = body.size();
            const std::u16string_view tag = body.substr(i + 1, end - i - 1);
            i = end + 1;
            // Only an unmatched /BASEFONT returns false. The text after it is then dropped, but
            // the text before it is still flushed.
            if (!tagged(tag))
                return finish();
        }
        finish();
    }

private:
    void finish() { flush(); }

    // Each run carries extraStyle_ (AllBold, AllItalic) on top of the tag styles. Past
    // kMaxElements runs the text is thrown away, but pending_ is still cleared so the buffer does
    // not keep growing.
    void flush()
    {
        if (pending_.empty())
            return;
        if (doc_.elements.size() < HtmlDocument::kMaxElements) {
            HtmlElement e;
            // A copy of the exact size; the buffer gathers the next run's text without growing again.
            e.text = pending_;
            e.colour = state_.colour;
            e.style = state_.style | extraStyle_;
            e.link = state_.link;
            e.indent = state_.indent;
            doc_.elements.push_back(std::move(e));
        }
        pending_.clear();
    }

    // The pending text is flushed under the old state before that state is saved, so text ahead of
    // a tag never takes on the tag's style.
    void open(const std::u16string& name)
    {
        flush();
        open_.emplace_back(name, state_);
    }

    /** Ends the innermost element when it is the named one. */
    void close(const std::u16string& name)
    {
        flush();
        // A closing tag that does not match the innermost open element changes no state. In
        // "<B><I>x</B>y" the </B> is ignored, and y is still bold and italic.
        if (!open_.empty() && open_.back().first == name) {
            state_ = open_.back().second;
            open_.pop_back();
        }
    }

    // Replaces only the two alignment bits, so CENTER or ALIGN never disturbs the other style
    // bits; 0 means left.
    void setAlignment(uint32_t alignment) { state_.style = (state_.style & ~html_style::Alignment) | alignment; }

    /** Handles one tag; false when the rest of the text is not to be read. */
    bool tagged(std::u16string_view tag)
    {
        // The tag name runs to the first blank, and the rest holds its attributes. A closing tag's
        // name keeps its leading '/'.
        size_t nameEnd = 0;
        while (nameEnd < tag.size() && !isBlank(tag[nameEnd]))
            ++nameEnd;
        const std::u16string name = upperCase(tag.substr(0, nameEnd));
        const std::u16string_view rest = tag.substr(nameEnd);
        using namespace html_style;
        // Each of these pushes the current state so that its closing tag undoes it. EM and STRONG
        // clear each other's bit, as do BIG and SMALL, so the innermost of a pair wins.
        if (name == u"B" || name == u"I" || name == u"U" || name == u"EM" || name == u"STRONG" || name == u"BIG" ||
            name == u"SMALL") {
            open(name);
            if (name == u"B")
                state_.style |= Bold;
            else if (name == u"I")
                state_.style |= Italic;
            else if (name == u"U")
                state_.style |= Underline;
            else if (name == u"EM")
                state_.style = (state_.style | Emphasis) & ~Strong;
            else if (name == u"STRONG")
                state_.style = (state_.style | Strong) & ~Emphasis;
            else if (name == u"BIG")
                state_.style = (state_.style | Big) & ~Small;
            else
                state_.style = (state_.style | Small) & ~Big;
        } else if (name.size() == 2 && name[0] == u'H' && name[1] >= u'1' && name[1] <= u'6') {
            open(name);
            // One heading bit replaces any other: H1 sets 0x100 and H3 sets 0x100 << 2 = 0x400,
            // all inside the Headings mask.
            state_.style = (state_.style & ~Headings) | (H1 << (name[1] - u'1'));
        } else if (name == u"BASEFONT") {
            // BASEFONT pushes nothing and changes the state in place. A later closing tag that
            // matches an element restores that element's saved state, which undoes the BASEFONT
            // change too.
            flush();
            const auto attributes = readAttributes(rest);
            if (auto size = attributes.find(u"SIZE"); size != attributes.end()) {
                const std::u16string value = upperCase(size->second);
                const int32_t n = decimal(value);
                // A SIZE of "SMALL" or 1 to 3 makes text small, "BIG" or 5 and up makes it big,
                // and 4 clears both. Anything that reads as 0, such as "+1", leaves the size as it
                // was.
                if (value == u"SMALL" || (n >= 1 && n <= 3))
                    state_.style = (state_.style | Small) & ~Big;
                else if (value == u"BIG" || n >= 5)
                    state_.style = (state_.style | Big) & ~Small;
                else if (n == 4)
                    state_.style &= ~(Big | Small);
            }
            if (auto colour = attributes.find(u"COLOR"); colour != attributes.end()) {
                const int32_t value = colourAttribute(colour->second);
                // An unknown name or an out-of-range number leaves the colour as it was.
                if (value >= 0)
                    state_.colour = value;
            }
        } else if (name == u"/BASEFONT") {
            flush();
            // /BASEFONT pops the innermost open element, whatever its name. With nothing open,
            // reading stops here.
            if (open_.empty())
                return false;
            state_ = open_.back().second;
            open_.pop_back();
        } else if (name == u"CENTER" || name == u"DIV" || name == u"P" || name == u"BQ") {
            open(name);
            if (name == u"CENTER") {
                setAlignment(Centre);
            } else if (name == u"BQ") {
                // Each nested BQ sets this fixed colour and adds another 20 to the indent; its
                // closing tag puts both back.
                state_.colour = 480;
                state_.indent += 20;
            } else {
                const auto attributes = readAttributes(rest);
                if (auto align = attributes.find(u"ALIGN"); align != attributes.end()) {
                    const std::u16string value = upperCase(align->second);
                    // Any ALIGN value other than CENTER or RIGHT sets left alignment.
                    setAlignment(value == u"CENTER" ? Centre : value == u"RIGHT" ? Right : 0);
                }
            }
            // Block elements start on a new line. The newline goes into the pending text after the
            // push, so it carries the block's own state.
            pending_ += u'\n';
        } else if (name == u"BR") {
            pending_ += u'\n';
        } else if (name == u"A") {
            // A link tag is skipped entirely, with no state pushed, when links are off, when
            // already inside a link, or at the link cap. The text inside it then keeps the
            // enclosing state.
            if ((doc_.flags & html_flags::NoLinks) != 0 || state_.link >= 0 || doc_.links.size() >= HtmlDocument::kMaxLinks)
                return true;
            open(name);
            const auto attributes = readAttributes(rest);
            HtmlLink link;
            if (auto n = attributes.find(u"NAME"); n != attributes.end())
                link.name = n->second.substr(0, HtmlDocument::kMaxName);
            if (auto t = attributes.find(u"HREF"); t != attributes.end())
                link.target = t->second.substr(0, HtmlDocument::kMaxName);
            // INT is a presence flag; its value is not read.
            link.internal = attributes.count(u"INT") != 0;
            // Only a link with a target gets the Link style. An A with just NAME still takes an
            // index, so its runs still carry that index.
            if (!link.target.empty())
                state_.style |= Link;
            // The index is taken before the push_back, so it is this link's position in
            // doc_.links.
            state_.link = static_cast<int32_t>(doc_.links.size());
            doc_.links.push_back(std::move(link));
        } else if (name == u"/CENTER" || name == u"/DIV" || name == u"/P" || name == u"/BQ") {
            // The trailing newline is added before close, so it is flushed in the block's state.
            pending_ += u'\n';
            close(name.substr(1));
        } else if (!name.empty() && name[0] == u'/') {
            close(name.substr(1));
        }
        return true;
    }

    HtmlDocument& doc_;
    uint32_t extraStyle_;
    RunState state_;
    std::u16string pending_;
    std::vector<std::pair<std::u16string, RunState>> open_;
};

/** Reads the TITLE and BODY tags; returns the document body. */
std::u16string_view readHeader(HtmlDocument& doc, std::u16string_view text)
{
    // Without a BODY tag the whole text is the body, unless a /BODY is found.
    size_t bodyStart = 0;
    size_t bodyEnd = text.size();
    bool quoted = false;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        // Skips the escaped character as well, matching BodyParser, so an escaped '<' or quote
        // never counts.
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c != u'<' || quoted) {
            ++i;
            continue;
        }
        size_t nameEnd = i + 1;
        while (nameEnd < text.size() && !isBlank(text[nameEnd]) && text[nameEnd] != u'>')
            ++nameEnd;
        const std::u16string name = upperCase(text.substr(i + 1, nameEnd - i - 1));
        size_t close = text.find(u'>', i);
        if (close == std::u16string_view::npos)
            close = text.size();
        // The title is the text from after the TITLE tag's '>' up to the next '<', at most
        // kMaxTitle characters. Scanning resumes at that '<'.
        if (name == u"TITLE") {
            size_t end = text.find(u'<', close);
            if (end == std::u16string_view::npos)
                end = text.size();
            // start is clamped to end so that an unterminated tag at the end of the text yields an
            // empty title rather than an out-of-range substring.
            const size_t start = std::min(close + 1, end);
            doc.title = std::u16string(text.substr(start, std::min(end - start, HtmlDocument::kMaxTitle)));
            i = end;
            continue;
        }
        if (name == u"BODY") {
            for (const auto& [key, value] : readAttributes(text.substr(nameEnd, close - nameEnd))) {
                if (key == u"TEXT" || key == u"BGCOLOR" || key == u"LINK" || key == u"VLINK") {
                    // Colour keys that do not give a colour in 0..0x7FFF are skipped, leaving the
                    // document default.
                    const int32_t colour = colourAttribute(value);
                    if (colour < 0)
                        continue;
                    (key == u"TEXT"      ? doc.textColour
                     : key == u"BGCOLOR" ? doc.backgroundColour
                     : key == u"LINK"    ? doc.linkColour
                                         : doc.visitedLinkColour) = colour;
                } else if (key == u"TOPMARGIN" || key == u"BOTTOMMARGIN" || key == u"LEFTMARGIN" ||
                           key == u"RIGHTMARGIN") {
                    // A margin needs a leading digit. "12px" gives 12, and values are capped at
                    // 4096, so "99999" gives 4096.
                    if (value.empty() || value[0] < u'0' || value[0] > u'9')
                        continue;
                    (key == u"TOPMARGIN"      ? doc.topMargin
                     : key == u"BOTTOMMARGIN" ? doc.bottomMargin
                     : key == u"LEFTMARGIN"   ? doc.leftMargin
                                              : doc.rightMargin) = std::min(decimal(value), 4096);
                }
            }
            // The body begins right after BODY's '>'; a later BODY tag moves this start again.
            bodyStart = std::min(close + 1, text.size());
            i = bodyStart;
            continue;
        }
        // A /BODY before the body start is ignored; the first one after it ends the body and the
        // scan.
        if (name == u"/BODY" && i >= bodyStart) {
            bodyEnd = i;
            break;
        }
        ++i;
    }
    return text.substr(bodyStart, bodyEnd - bodyStart);
}

} // namespace

// Looks up 24 names by linear scan, without regard to case. Synonyms such as AQUA and CYAN share a
// value.
int32_t HtmlColorByName(std::u16string_view name)
{
    static const std::pair<const char16_t*, int32_t> kNames[] = {
        {u"BLACK", 1},          {u"RED", 0x7C00},       {u"LIME", 0x03E0},       {u"BLUE", 0x001F},
        {u"YELLOW", 0x7FE0},    {u"MAGENTA", 0x7C1F},   {u"FUCHSIA", 0x7C1F},    {u"CYAN", 0x03FF},
        {u"AQUA", 0x03FF},      {u"WHITE", 0x7BDE},     {u"DARKRED", 0x3C00},    {u"MAROON", 0x3C00},
        {u"GREEN", 0x01E0},     {u"DARKGREEN", 0x0168}, {u"DARKBLUE", 0x000F},   {u"NAVY", 0x000F},
        {u"DARKYELLOW", 0x3DE0}, {u"OLIVE", 0x3DE0},    {u"DARKMAGENTA", 0x3C0F}, {u"PURPLE", 0x3C0F},
        {u"DARKCYAN", 0x01EF},  {u"TEAL", 0x01EF},      {u"GRAY", 0x3DEF},       {u"GREY", 0x3DEF},
    };
    const std::u16string key = upperCase(name);
    for (const auto& [n, colour] : kNames)
        if (key == n)
            return colour;
    return -1;
}

// Worked example: "#FF8000" has channels 255, 128 and 0. Each keeps its top five bits (31, 16, 0),
// giving 31<<10 | 16<<5 | 0 = 0x7E00. Characters past the seventh are ignored, and shorter or
// non-hex text gives -1.
int32_t HtmlParseColor(std::u16string_view text)
{
    if (!text.empty() && text[0] == u'#') {
        if (text.size() < 7)
            return -1;
        int32_t channels[3];
        for (int c = 0; c < 3; ++c) {
            const int high = hexDigit(text[1 + 2 * c]);
            const int low = hexDigit(text[2 + 2 * c]);
            if (high < 0 || low < 0)
                return -1;
            channels[c] = high * 16 + low;
        }
        return (channels[0] >> 3) << 10 | (channels[1] >> 3) << 5 | channels[2] >> 3;
    }
    // Otherwise only text that starts with a digit is a colour. It is read as a decimal value that
    // may be above 0x7FFF, so callers check the range.
    if (text.empty() || text[0] < u'0' || text[0] > u'9')
        return -1;
    return decimal(text);
}

// textColour becomes the document default, which applies to runs whose colour is -1.
HtmlDocument ParseHtmlDocument(std::u16string_view text, uint32_t flags, int32_t textColour)
{
    HtmlDocument doc;
    doc.flags = flags;
    doc.textColour = textColour;
    // With NoMarkup or NoLinks set, TITLE and BODY are not read, and the whole text is treated as
    // the body.
    if ((flags & (html_flags::NoMarkup | html_flags::NoLinks)) == 0)
        text = readHeader(doc, text);
    uint32_t extra = 0;
    if ((flags & html_flags::AllBold) != 0)
        extra |= html_style::Bold;
    if ((flags & html_flags::AllItalic) != 0)
        extra |= html_style::Italic;
    // NoMarkup keeps the whole text, tags and backslashes included, as one run with only the
    // AllBold and AllItalic style.
    if ((flags & html_flags::NoMarkup) != 0) {
        HtmlElement whole;
        whole.text = std::u16string(text);
        whole.style = extra;
        doc.elements.push_back(std::move(whole));
        return doc;
    }
    BodyParser(doc, extra).parse(text);
    return doc;
}

namespace {

// Puts a backslash before each backslash, double quote and '<'. For example, say "a<b" becomes say
// \"a\<b\". It is shared by the UTF-16 and byte-string overloads.
template <class Char>
std::basic_string<Char> plainText(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    out.reserve(text.size());
    for (const Char c : text) {
        if (c == Char('\\') || c == Char('"') || c == Char('<'))
            out.push_back(Char('\\'));
        out.push_back(c);
    }
    return out;
}

} // namespace

std::u16string HtmlPlainText(std::u16string_view text)
{
    return plainText(text);
}

std::string HtmlPlainText(std::string_view text)
{
    return plainText(text);
}
