#include "score/model/Page.h"
#include "score/model/Score.h"

void TCvScore::SetPage(const TCvPage& Value)
{
    FPage->Assign(Value);
}
