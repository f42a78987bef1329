#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CvTypes {

// One tokenized tag: an element or one of its attributes. An element's
// attributes follow it in the array, one level deeper, like its children.
struct TCvTag {
    std::string Name;  // as written
    std::string Text;  // element: its character data (CR, LF and TAB dropped); attribute: its value
    int32_t Level = 0; // nesting depth of the element; attributes one deeper
    uint8_t IsAttribute = 0;
};

// The document as a flat array of tags, UTF-8 throughout.
struct TCvTagArray {
    std::vector<TCvTag> Tags;
    int32_t MaxDepth = 0; // the highest Level of any record
};

// Reads the stream from its position to its end. Encodings: UTF-8 (with or
// without a byte-order mark), UTF-16 by its byte-order mark (or by the "<?"
// it begins with), ISO-8859-1 and windows-1252 when the declaration says so.
// Character and entity references are decoded; comments, processing
// instructions and the DOCTYPE with its internal subset are skipped, except
// the XML declaration, which becomes a record named "?xml". CDATA sections
// are text. A closing tag closes the innermost open element of its name, and
// those opened inside it; one that matches no open element closes the
// innermost. The lexer never fails: what it cannot read is skipped.
TCvTagArray TokenizeMusicXML(TStream& Stream);

} // namespace CvTypes
