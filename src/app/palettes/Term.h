#pragma once

#include <cstdint>
#include <string>

// The name tree: a ternary search tree from byte strings to data pointers.
// A node splits on one character (compared as unsigned); the key runs down
// the equal children. The empty key is the single character 0.
namespace Term {

struct TNameNode {
    uint8_t Split = 0;
    TNameNode* Low = nullptr;
    TNameNode* Equal = nullptr;
    TNameNode* High = nullptr;
    void* Data = nullptr;
};

// The root cell: the root node or none.
struct TNameTree {
    TNameNode* Root = nullptr;
};

using TDisposeData = void (*)(void* Data);

TNameTree* NewNameTree();
// Stores Data under Key; a key that already holds data raises
// Exception("Duplicate name: " + Key).
void InsertName(TNameTree* Tree, const std::string& Key, void* Data);
// The data under Key; nil when none.
void* FindName(const TNameTree* Tree, const std::string& Key);
// Frees every node (children before their parent) and the cell; Dispose, when
// given, is called with the data of every node that holds some.
void FreeNameTree(TNameTree* Tree, TDisposeData Dispose = nullptr);

} // namespace Term
