// The Advanced and Extensive finders. For now each lists nothing, in its own list form, so
// that the Merge tab and its merge job already follow the form the chosen finder gives.
#include "Classes/duplicates/MergeContactTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"

void MergeContactTableViewController::doActualFindWorkAdvanced_InAddressBook(const ABAddressBookRef&) {
    lookForDupOptionChanged = false;
    installFoundList(MergeResultList{}, 0, std::nullopt);
}

void MergeContactTableViewController::doActualExtensiveFindWork_InAddressBook(const ABAddressBookRef&) {
    lookForDupOptionChanged = false;
    comparedPeopleSet.clear();
    MergeResultList list;
    list.reset(MergeResultList::Form::Extensive);
    installFoundList(std::move(list), 0, std::nullopt);
}
