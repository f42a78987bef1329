#pragma once

#include <functional>

class QWidget;
class TECFormDesigner;

// The engine's windows take their skins from the program through this hook
// (the skins live with the program's shell); without a hook they stay plain.
namespace ScoreUi {

using TFormSkinHook = std::function<TECFormDesigner*(QWidget* Form, int Kind)>;

// Skin kinds.
enum { skNormal = 0, skSmall = 2, skTools = 3 };

void SetFormSkinHook(TFormSkinHook Hook);
// The skin of Kind put on Form, nil when there is none.
TECFormDesigner* ApplyFormSkin(QWidget* Form, int Kind);
// The parent of the form's controls: the skin's client area or the form.
QWidget* FormClient(QWidget* Form, TECFormDesigner* Skin);
// Sizes the form to a client area of W x H.
void SetClientSize(QWidget* Form, TECFormDesigner* Skin, int W, int H);

} // namespace ScoreUi
