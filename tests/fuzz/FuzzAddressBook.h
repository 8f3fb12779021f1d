#pragma once

#include "protocol/events/AddressBook.h"

#include <vector>

// An address book that keeps the entries and ignores the notifications.
class FuzzAddressBook final : public AddressBookSink
{
public:
    std::vector<AbEntry>& addressBook() override { return m_book; }
    void fireAbProgress(int) override {}
    void fireAbReady() override {}

private:
    std::vector<AbEntry> m_book;
};
