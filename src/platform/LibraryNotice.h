#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The users of one notice: shared with the subscriptions, so that either may go first.
struct TLibraryNoticeState {
    std::vector<std::pair<int, std::function<void(const void*)>>> Handlers;
    int Next = 0;
};

// The change notice a library gives its users: a window, strip or chooser
// that shows the library's entries subscribes, and the library tells it when
// an entry is removed or replaced, while the entry still exists and after it
// has left the library's list, so that the user lets go of it or shows the
// list anew. A subscription ends with its TUse; the notice and its uses may
// go in either order.
class TLibraryNotice {
public:
    // Entry: the entry that goes, or nil when the whole list is read anew.
    using THandler = std::function<void(const void* Entry)>;

    class TUse {
    public:
        TUse() = default;
        TUse(TUse&&) noexcept = default;
        TUse& operator=(TUse&& Other) noexcept
        {
            Cancel();
            FState = std::move(Other.FState);
            FId = Other.FId;
            return *this;
        }
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;
        ~TUse() { Cancel(); }

        void Cancel()
        {
            if (const auto state = FState.lock()) {
                auto& list = state->Handlers;
                list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& H) { return H.first == FId; }),
                           list.end());
            }
            FState.reset();
        }

    private:
        friend class TLibraryNotice;
        std::weak_ptr<TLibraryNoticeState> FState;
        int FId = 0;
    };

    TLibraryNotice() : FState(std::make_shared<TLibraryNoticeState>()) {}
    TLibraryNotice(const TLibraryNotice&) = delete;
    TLibraryNotice& operator=(const TLibraryNotice&) = delete;

    [[nodiscard]] TUse Subscribe(THandler Handler)
    {
        TUse use;
        use.FState = FState;
        use.FId = ++FState->Next;
        FState->Handlers.emplace_back(use.FId, std::move(Handler));
        return use;
    }

    // Tells every user. A use that ends while the users are told is not told
    // after that; a user that subscribes meanwhile hears the next notice.
    void Tell(const void* Entry = nullptr) const
    {
        const auto state = FState;
        std::vector<int> ids;
        for (const auto& h : state->Handlers) ids.push_back(h.first);
        for (const int id : ids) {
            const auto at = std::find_if(state->Handlers.begin(), state->Handlers.end(),
                                         [id](const auto& H) { return H.first == id; });
            if (at == state->Handlers.end()) continue;
            const THandler handler = at->second; // the handler may cancel its own use
            handler(Entry);
        }
    }

    int Users() const { return static_cast<int>(FState->Handlers.size()); }

private:
    std::shared_ptr<TLibraryNoticeState> FState;
};
