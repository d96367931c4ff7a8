#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iosfwd>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vosker {

// What walkers sharing one tree print, in the order a single walker would
// have printed it. Each walker writes into a piece of its own; where it
// hands a folder to another walker, its piece ends and two new ones follow
// it: the other walker's, for everything inside that folder, and its own
// again. Pieces are printed as soon as every piece before them is closed.
class OrderedOutput {
  public:
    explicit OrderedOutput(std::ostream& out) : out_(out) { pieces_.emplace_back(); }
    OrderedOutput(const OrderedOutput&) = delete;
    OrderedOutput& operator=(const OrderedOutput&) = delete;

    struct Piece {
        std::string text;
        std::vector<std::string> lostRights;  // programs whose special rights went
        bool closed = false;
    };
    using Place = std::list<Piece>::iterator;

    // The piece the first walker writes into.
    Place first() { return pieces_.begin(); }
    // Closes AT with what its walker wrote; answers the piece for the folder
    // handed on and the one its walker goes on in, in that order.
    std::pair<Place, Place> handOn(Place at, std::string text, std::vector<std::string> lost);
    // Closes AT and answers the piece its walker goes on in: what it wrote
    // so far may be printed (a walker with much to say holds little).
    Place cut(Place at, std::string text, std::vector<std::string> lost);
    // Closes AT for good.
    void close(Place at, std::string text, std::vector<std::string> lost);
    // F run where nothing else is printed: it may print at once (progress).
    template <class F>
    auto holding(F f) {
        const std::lock_guard held(lock_);
        return f();
    }
    // Every program that lost its special rights, in the walk's order:
    // once every piece is closed.
    std::vector<std::string> lostRights();

  private:
    void closeLocked(Place at, std::string text, std::vector<std::string> lost);
    void printClosed();
    std::ostream& out_;
    std::mutex lock_;
    std::list<Piece> pieces_;
    std::vector<std::string> lost_;
};

// Folders handed from a walker with work to spare to one without: a walker
// that has run out waits here for one, and all are done when every walker
// waits and nothing is left to hand.
template <class Unit>
class WorkShare {
  public:
    explicit WorkShare(int walkers) : walkers_(walkers) {}
    // Whether a walker waits with nothing to do: only then is a folder
    // handed on (a quick look, made before each folder entered).
    bool wanted() const { return wanted_.load(std::memory_order_relaxed); }
    void give(Unit unit) {
        const std::lock_guard held(lock_);
        units_.push_back(std::move(unit));
        wanted_ = false;
        ready_.notify_one();
    }
    // A walker that could not be started: the others don't wait for it.
    void withdraw() {
        const std::lock_guard held(lock_);
        --walkers_;
        ready_.notify_all();
    }
    // The next folder to walk; none when the whole tree is done.
    std::optional<Unit> take() {
        std::unique_lock held(lock_);
        ++waiting_;
        for (;;) {
            if (!units_.empty()) {
                Unit unit = std::move(units_.front());
                units_.pop_front();
                --waiting_;
                wanted_ = units_.empty() && waiting_ > 0;
                return unit;
            }
            if (waiting_ >= walkers_ || over_) {
                over_ = true;
                ready_.notify_all();
                return std::nullopt;
            }
            wanted_ = true;
            ready_.wait(held);
        }
    }

  private:
    int walkers_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Unit> units_;
    int waiting_ = 0;
    bool over_ = false;
    std::atomic<bool> wanted_ = false;
};

}  // namespace vosker
