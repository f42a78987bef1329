/*
 * Refuses a ruler without a view and sets the default font of its numbers.
 */
#include "score/render/Rule.h"

#include "platform/Exception.h"

TCvRule::TCvRule(TCvWindow* AWindow) : FWindow(AWindow)
{
    if (!AWindow) throw Exception("Rule have not owner of the Window");
    FFont.Name = "Times New Roman";
    FFont.SetSize(7);
    FFont.Color = clBlack;
}
