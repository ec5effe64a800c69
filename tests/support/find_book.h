// A small book for the tests of the search and of kprdata find: incomes
// and expenses whose texts differ in case, accents and punctuation, an
// amount below zero and amounts a cent apart, one income without a date,
// and of each kind one record archived and one deleted (whose texts,
// amounts and dates would match many criteria, so a search that wrongly
// finds them shows). The records are listed in find_book.cpp; a test names
// them "I<record number>" and "E<record number>".
#pragma once

#include "data/data_store.h"

namespace kpr::testing {

// Adds the records to the store's empty INC5 and EXP5 (made by
// CreateDataDir). Fails the test when a store fails.
void FillFindBook(DataStore& store);

}  // namespace kpr::testing
