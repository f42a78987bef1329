/*
 * Holds a fixed, sorted list of cursor resource names and a small table of numbered slots, each
 * naming the cursor it currently shows. Load checks a name against the list and puts it, or an
 * empty string, in a slot; Slot reads it back. Each accepted Load also advances a counter that
 * Generation returns, so a window can poll one number instead of comparing names. The slots and
 * the counter share one mutex, while the name list is constant after its first use and is read
 * without it.
 */
#include "platform/ScreenCursors.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// Must stay sorted by character code, because HasResource does a binary search over it; a name
// added out of order may not be found, and may hide others. Digits sort before letters and names
// compare character by character, not by number: "KNOTE16" comes before "KNOTE2" since '1' is less
// than '2', and "TRILLARE1" comes before "TRILLAREB". A name that is the start of another, such as
// "SIZE" for "SIZE1", goes first.
const char* const Names[] = {"1STRING",
                             "2STRING",
                             "3STRING",
                             "4STRING",
                             "5STRING",
                             "6STRING",
                             "7STRING",
                             "8STRING",
                             "ACCEPTRIGHT",
                             "ACCEPTTOP",
                             "ACCOLADE",
                             "ACCOLADE1",
                             "ARC",
                             "ARPEGGIO",
                             "BARRE",
                             "BARREBRACKET",
                             "BECARRE",
                             "BECARREBEMOL",
                             "BECARREDIESIS",
                             "BEGINCOMPOSITION",
                             "BEGINREPEAT",
                             "BEMOL",
                             "BENDUP",
                             "BLANKNOTE",
                             "BLOCKSEPARATOR",
                             "BLUSE",
                             "BOTTOMHANG",
                             "BOWDOWN",
                             "BOWUP",
                             "BRACKETDOWN",
                             "BRACKETSTYLE",
                             "BRACKETUP",
                             "BREATH",
                             "CHORD",
                             "CLEFD",
                             "CLEFF",
                             "CLEFG",
                             "CLEFP1",
                             "CLEFP2",
                             "CLEFTAB",
                             "CODA",
                             "CONTINUEUNTIL",
                             "CRECHENDO",
                             "DACAPO",
                             "DALSEGNO",
                             "DEFCHORD",
                             "DIESIS",
                             "DIMINUENDO",
                             "DMONDERT",
                             "DOT",
                             "DOUBLEBEMOL",
                             "DOUBLEDIESIS",
                             "DOUBLEDOT",
                             "DRUMNOTE",
                             "DSMONDERT",
                             "ELLIPSE",
                             "ENDCOMPOSITION",
                             "ENDPARTION",
                             "ENDREPEAT",
                             "ERASE",
                             "EXPRESSION",
                             "EXTRAFORZATO",
                             "FALLDOWN",
                             "FALLUP",
                             "FERMATADOWN",
                             "FERMATAUP",
                             "FILLELLIPSE",
                             "FILLPIE",
                             "FILLRECTANGLE",
                             "FILLSEGMENT",
                             "FIVE",
                             "FLAJOLET",
                             "FLAZHOLETNOTE",
                             "FORTE",
                             "FORTEPIANO",
                             "FORTISSIMO",
                             "FORTISSISSIMO",
                             "FORZANDO",
                             "FOUR",
                             "FRAME",
                             "GLISSANDODOWN",
                             "GLISSANDOUP",
                             "GROUP1",
                             "GROUP2",
                             "HALFOPENHAT",
                             "HAMMERON",
                             "HANDDOWN",
                             "HANDUP",
                             "IMAGE",
                             "INSCRIPTION",
                             "INSERTED",
                             "INSTRUMENTNAME",
                             "KNOTE",
                             "KNOTE16",
                             "KNOTE2",
                             "KNOTE32",
                             "KNOTE4",
                             "KNOTE64",
                             "KNOTE8",
                             "KPAUSE",
                             "KPAUSE16",
                             "KPAUSE2",
                             "KPAUSE32",
                             "KPAUSE4",
                             "KPAUSE64",
                             "KPAUSE8",
                             "LIFT",
                             "LIGADOWN",
                             "LIGAUP",
                             "LINE",
                             "LONGFERMATA1",
                             "LONGFERMATA2",
                             "LYRIC",
                             "MEASURENUMBER",
                             "MEASUREPAUSE",
                             "MEZZOFORTE",
                             "MEZZOPIANO",
                             "MONDERT",
                             "MUTE",
                             "NOTE",
                             "NOTE16",
                             "NOTE2",
                             "NOTE32",
                             "NOTE4",
                             "NOTE64",
                             "NOTE8",
                             "OLEOBJECT",
                             "ONE",
                             "OPENHAT",
                             "OTTAVAALTA",
                             "OTTAVAALTA1",
                             "OTTAVABASSA",
                             "OTTAVABASSA1",
                             "PAGEDATE",
                             "PAGENUMBER",
                             "PALMMUTE",
                             "PAUSE",
                             "PAUSE16",
                             "PAUSE2",
                             "PAUSE32",
                             "PAUSE4",
                             "PAUSE64",
                             "PAUSE8",
                             "PIANISSIMO",
                             "PIANISSISSIMO",
                             "PIANO",
                             "PIE",
                             "POINT",
                             "PORTAMENTO",
                             "PREBEND",
                             "PRESSPEDAL",
                             "PULLOFF",
                             "QUINDICESIMAALTA",
                             "QUINDICESIMABASSA",
                             "RECTANGLE",
                             "REHEARSALMARK",
                             "RELEASEPEDAL",
                             "REPEATMEASURE",
                             "REPEATNOTE",
                             "RFINGER1",
                             "RFINGER2",
                             "RFINGER3",
                             "RFINGER4",
                             "RFINGER5",
                             "RHYTHMICNOTE",
                             "SECTION",
                             "SEGMENT",
                             "SEGNO",
                             "SFORZANDO",
                             "SFORZATO",
                             "SHORTFERMATA1",
                             "SHORTFERMATA2",
                             "SIZE",
                             "SIZE1",
                             "SIZE2",
                             "SLIDE",
                             "SLIDEM",
                             "SMONDERT",
                             "STACATTO",
                             "TAPON",
                             "TEMPO1",
                             "TENUTO",
                             "TEXT",
                             "THREE",
                             "TONE1",
                             "TONE2",
                             "TOPHANG",
                             "TREMOLO",
                             "TRILLARE",
                             "TRILLARE1",
                             "TRILLAREB",
                             "TRILLAREBK",
                             "TRILLARED",
                             "TWO",
                             "USERSYMBOL",
                             "VORSCHLAG1",
                             "VORSCHLAG2",
                             "VORSCHLAG3",
                             "VORSCHLAG4",
                             "WHOLENOTE",
                             "ZERO"};

// Guards Slots and Changes together, so that a new name and its new count become visible as one
// step. It is not recursive: code that holds it must not call Load, Slot or Generation.
std::mutex Lock;
// Indexed directly by slot number. Index 0 is never used, which leaves the slots 1 to 15; an empty
// string means that the slot holds no cursor.
std::array<std::string, 16> Slots;
// Unsigned, so it wraps to 0 after the largest value. Compare two readings for being different,
// not for which is larger.
uint32_t Changes = 0;

} // namespace

namespace ScreenCursors {

const std::vector<std::string>& ResourceNames()
{
    // Built on the first call, which the language makes thread-safe, and unchanged afterwards. The
    // returned reference therefore stays valid while the program runs, and reading it needs no
    // lock.
    static const std::vector<std::string> names(std::begin(Names), std::end(Names));
    return names;
}

bool HasResource(const std::string& Name)
{
    const auto& names = ResourceNames();
    // The comparison is exact, so "NOTE" is found but "Note" is not. An empty name is not in the
    // list and gives false.
    return std::binary_search(names.begin(), names.end(), Name);
}

void Load(int Slot, const std::string& Name)
{
    // A number outside 1 to 15 is ignored: no slot changes and the counter stays as it is. The
    // size is cast to int so that both sides of the comparison are signed.
    if (Slot < 1 || Slot >= static_cast<int>(Slots.size())) return;
    std::lock_guard<std::mutex> guard(Lock);
    // An unknown name clears the slot instead of keeping the old cursor, so after Load("NOTE") a
    // Load("Note") on the same slot leaves it empty. HasResource is called with the lock held,
    // which works because it does not take the lock itself.
    Slots[static_cast<size_t>(Slot)] = HasResource(Name) ? Name : std::string();
    // Counts each accepted call, even one that stores the name the slot already had. A changed
    // count thus means that a slot may differ, not that it must.
    ++Changes;
}

std::string Slot(int Slot)
{
    // The same range as in Load; a number outside it reads like an empty slot.
    if (Slot < 1 || Slot >= static_cast<int>(Slots.size())) return {};
    std::lock_guard<std::mutex> guard(Lock);
    // Returned as a copy made while the lock is held. A reference would let the caller read the
    // string while another thread's Load replaces it.
    return Slots[static_cast<size_t>(Slot)];
}

uint32_t Generation()
{
    // This lock is separate from the one in Slot, so a Load may come between the two calls. A
    // window should read the count first and the slot second: if a Load comes between, the count
    // it remembers is already out of date and the next poll fetches the slot again. In the other
    // order it could keep an old name together with the new count.
    std::lock_guard<std::mutex> guard(Lock);
    return Changes;
}

} // namespace ScreenCursors
