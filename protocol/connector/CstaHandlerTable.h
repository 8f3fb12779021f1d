#pragma once

#include "protocol/events/EventParams.h"
#include "protocol/events/EventSlots.h"

#include <boost/function.hpp>

#include <cstddef>
#include <tuple>

// How a slot's callback receives its params record (the third column of
// QUORVAN_EVENT_SLOTS).
namespace HandlerSlot {
struct Ref;
struct Ptr;
struct None;

template <typename Params, typename Passing> struct Signature;
template <typename Params> struct Signature<Params, Ref>
{
    using type = boost::function<void(const Params&)>;
};
template <typename Params> struct Signature<Params, Ptr>
{
    using type = boost::function<void(const Params*)>;
};
template <typename Params> struct Signature<Params, None>
{
    using type = boost::function<void()>;
};

// A placeholder ahead of slot 0, so the row list can be pasted after a comma.
struct Head
{
};

// The rows must be numbered 0..133 in order, so EventSlot N is row N.
#define QUORVAN_HANDLER_SLOT_NUMBER(Name, number, Params, Passing) number,
constexpr int RowNumbers[] = {QUORVAN_EVENT_SLOTS(QUORVAN_HANDLER_SLOT_NUMBER)};
#undef QUORVAN_HANDLER_SLOT_NUMBER
constexpr bool rowsInOrder()
{
    for (size_t i = 0; i < sizeof RowNumbers / sizeof RowNumbers[0]; ++i) {
        if (RowNumbers[i] != static_cast<int>(i))
            return false;
    }
    return true;
}
static_assert(rowsInOrder(), "QUORVAN_EVENT_SLOTS rows are numbered 0..133 in order");
} // namespace HandlerSlot

// The application's 134 event callbacks, one slot per kind of event payload,
// generated from QUORVAN_EVENT_SLOTS. An empty slot means the event is parsed
// and dropped. NetworkError is raised by the connection itself when it is lost.
//
//     CstaHandlerTable table;
//     table.slot<EventSlot::Delivered>() = boost::bind(&Controller::onDelivered, this, _1); // const CallParams&
//     table.slot<EventSlot::NetworkError>() = ...;                         // const _NetworkErrParams&
//
// slot<EventSlot::X>() is checked at compile time: a slot without a number
// or a callback of the wrong signature does not build.
class CstaHandlerTable
{
#define QUORVAN_HANDLER_SLOT_TYPE(Name, number, Params, Passing)                                                       \
    , HandlerSlot::Signature<Params, HandlerSlot::Passing>::type
    using Slots = std::tuple<HandlerSlot::Head QUORVAN_EVENT_SLOTS(QUORVAN_HANDLER_SLOT_TYPE)>;
#undef QUORVAN_HANDLER_SLOT_TYPE

public:
    static constexpr size_t SlotCount = std::tuple_size<Slots>::value - 1;
    static_assert(SlotCount == 134, "the handler table has 134 slots");

    template <EventSlot S> using SlotType = std::tuple_element_t<size_t(S) + 1, Slots>;

    CstaHandlerTable() = default;
    CstaHandlerTable(const CstaHandlerTable&) = default;
    CstaHandlerTable& operator=(const CstaHandlerTable&) = default;
    ~CstaHandlerTable()
    {
        clear();
    }

    template <EventSlot S> SlotType<S>& slot()
    {
        static_assert(S != EventSlot::None, "no such slot");
        return std::get<size_t(S) + 1>(m_slots);
    }
    template <EventSlot S> const SlotType<S>& slot() const
    {
        static_assert(S != EventSlot::None, "no such slot");
        return std::get<size_t(S) + 1>(m_slots);
    }

    // Empties all 134 slots.
    void clear()
    {
        clearFrom(std::make_index_sequence<SlotCount>());
    }

    // How many slots hold a callback.
    size_t filledCount() const
    {
        return countFrom(std::make_index_sequence<SlotCount>());
    }

private:
    template <size_t... I> void clearFrom(std::index_sequence<I...>)
    {
        (std::get<I + 1>(m_slots).clear(), ...);
    }
    template <size_t... I> size_t countFrom(std::index_sequence<I...>) const
    {
        return (size_t(0) + ... + (std::get<I + 1>(m_slots).empty() ? 0 : 1));
    }

    Slots m_slots;
};
