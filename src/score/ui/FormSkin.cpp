/*
 * Keeps one program-wide hook that puts a skin on a window, and falls back to the bare form, zero
 * margins or nil wherever there is no hook or no skin.
 */
#include "score/ui/FormSkin.h"

#include "controls/ECFormDesigner.h"

#include <QWidget>

namespace ScoreUi {

namespace {
TFormSkinHook& Hook()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static TFormSkinHook hook;
    return hook;
}
} // namespace

void SetFormSkinHook(TFormSkinHook Value) { Hook() = std::move(Value); }

TECFormDesigner* ApplyFormSkin(QWidget* Form, int Kind) { return Hook() ? Hook()(Form, Kind) : nullptr; }

QWidget* FormClient(QWidget* Form, TECFormDesigner* Skin) { return Skin ? Skin->Client() : Form; }

void SetClientSize(QWidget* Form, TECFormDesigner* Skin, int W, int H)
{
    const QMargins frame = Skin ? Skin->FrameMargins() : QMargins();
    Form->resize(W + frame.left() + frame.right(), H + frame.top() + frame.bottom());
}

} // namespace ScoreUi
