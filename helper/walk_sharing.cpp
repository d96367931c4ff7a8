/*
 * Implements OrderedOutput's closing and printing under lock_. Each public call first splices any
 * new pieces in right after the one it closes. It then marks that piece closed and prints every
 * closed piece from the list's front, moving their lost rights into lost_ in the same order.
 */
#include "walk_sharing.h"

#include <iterator>
#include <ostream>

namespace vosker {

std::pair<OrderedOutput::Place, OrderedOutput::Place> OrderedOutput::handOn(
    Place at, std::string text, std::vector<std::string> lost) {
    const std::lock_guard held(lock_);
    const Place after = std::next(at);
    const Place handed = pieces_.emplace(after, Piece{});
    // Both go in before the old successor, so handed comes first and goesOn second: the handed
    // folder's output prints before what its walker writes next.
    const Place goesOn = pieces_.emplace(after, Piece{});
    closeLocked(at, std::move(text), std::move(lost));
    return {handed, goesOn};
}

OrderedOutput::Place OrderedOutput::cut(Place at, std::string text, std::vector<std::string> lost) {
    const std::lock_guard held(lock_);
    const Place goesOn = pieces_.emplace(std::next(at), Piece{});
    closeLocked(at, std::move(text), std::move(lost));
    return goesOn;
}

void OrderedOutput::close(Place at, std::string text, std::vector<std::string> lost) {
    const std::lock_guard held(lock_);
    closeLocked(at, std::move(text), std::move(lost));
}

std::vector<std::string> OrderedOutput::lostRights() {
    const std::lock_guard held(lock_);
    return lost_;
}

void OrderedOutput::closeLocked(Place at, std::string text, std::vector<std::string> lost) {
    at->text = std::move(text);
    at->lostRights = std::move(lost);
    at->closed = true;
    printClosed();
}

void OrderedOutput::printClosed() {
    bool printed = false;
    // Stops at the first open piece; later closed ones wait for it.
    while (!pieces_.empty() && pieces_.front().closed) {
        Piece& front = pieces_.front();
        printed = printed || !front.text.empty();
        out_ << front.text;
        lost_.insert(lost_.end(), std::make_move_iterator(front.lostRights.begin()),
                     std::make_move_iterator(front.lostRights.end()));
        pieces_.pop_front();
    }
    if (printed)
        out_.flush();
}

}  // namespace vosker
