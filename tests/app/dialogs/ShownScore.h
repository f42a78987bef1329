#pragma once

#include <memory>

class TCvScore;
class TQtCvWindow;

namespace DialogTest {

// A score shown in a view of its own, its active window while this lives;
// for tests whose headers cannot meet the view's.
class TShownScore {
public:
    explicit TShownScore(TCvScore& Score);
    ~TShownScore();
    TShownScore(const TShownScore&) = delete;
    TShownScore& operator=(const TShownScore&) = delete;

private:
    std::unique_ptr<TQtCvWindow> FView;
};

} // namespace DialogTest
