/*
 * Keeps data pointers under byte-string keys in a ternary search tree. Insertion and lookup walk
 * it alike: a smaller or larger byte goes to Low or High at the same key position, an equal one
 * goes down Equal to the next byte. Data sits on the node of a key's last byte, so one key may be
 * a prefix of another. The tree does no balancing, and it hands data back for disposal just when
 * FreeNameTree is given a function.
 */
#include "palettes/Term.h"

#include "platform/Exception.h"

#include <vector>

namespace Term {

namespace {

// The key's characters; the empty key is the terminating byte.
std::string KeyBytes(const std::string& Key) { return Key.empty() ? std::string(1, '\0') : Key; }

} // namespace

TNameTree* NewNameTree() { return new TNameTree; }

void InsertName(TNameTree* Tree, const std::string& Key, void* Data)
{
    if (!Tree) return;
    const std::string c = KeyBytes(Key);
    const size_t last = c.size() - 1;
    size_t p = 0;
    // The address of the link to follow, not the node, so a new node can be hung in place whether
    // the link is Root, Low, Equal or High. With "ab" stored, "ac" passes a, then fills the High
    // link of b.
    TNameNode** place = &Tree->Root;
    for (;;) {
        const auto ch = static_cast<uint8_t>(c[p]);
        if (!*place) {
            *place = new TNameNode;
            (*place)->Split = ch;
            if (p < last) {
                ++p;
                place = &(*place)->Equal;
                continue;
            }
            (*place)->Data = Data;
            return;
        }
        TNameNode* node = *place;
        if (ch < node->Split) {
            place = &node->Low;
        } else if (ch > node->Split) {
            place = &node->High;
        } else if (p < last) {
            ++p;
            place = &node->Equal;
        } else {
            // Null data counts as unused: a node that is a mere prefix of longer keys can still
            // take its own data.
            if (node->Data) throw Exception("Duplicate name: " + Key);
            node->Data = Data;
            return;
        }
    }
}

void* FindName(const TNameTree* Tree, const std::string& Key)
{
    if (!Tree) return nullptr;
    const std::string c = KeyBytes(Key);
    const size_t last = c.size() - 1;
    size_t p = 0;
    const TNameNode* node = Tree->Root;
    while (node) {
        const auto ch = static_cast<uint8_t>(c[p]);
        if (ch < node->Split) {
            node = node->Low;
        } else if (ch > node->Split) {
            node = node->High;
        } else if (p < last) {
            ++p;
            node = node->Equal;
        } else {
            return node->Data;
        }
    }
    return nullptr;
}

void FreeNameTree(TNameTree* Tree, TDisposeData Dispose)
{
    if (!Tree) return;
    // Post-order without recursion: a long key makes a deep equal chain.
    struct TVisit {
        TNameNode* Node;
        bool Expanded;
    };
    std::vector<TVisit> stack;
    if (Tree->Root) stack.push_back({Tree->Root, false});
    while (!stack.empty()) {
        TVisit& top = stack.back();
        if (!top.Expanded) {
            // The flag is set and the node copied before the pushes, because a growing vector
            // moves its elements and leaves top dangling.
            top.Expanded = true;
            TNameNode* node = top.Node;
            // Pushed in reverse so that low, high, equal are freed in that order.
            for (TNameNode* child : {node->Equal, node->High, node->Low})
                if (child) stack.push_back({child, false});
            continue;
        }
        TNameNode* node = top.Node;
        stack.pop_back();
        if (Dispose && node->Data) Dispose(node->Data);
        delete node;
    }
    delete Tree;
}

} // namespace Term
