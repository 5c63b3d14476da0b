#pragma once

#include <QString>

// The folder of the updated corpus and manifest copies: <program folder>/Gesetze.
namespace LegalCorpusStore {

QString directory();
QString updatedCorpusURL();   // directory() + "/LegalCorpus.deflate"
QString updatedManifestURL(); // directory() + "/LegalManifest.json"
bool hasUpdatedCorpus();

// Creates directory() with its missing parents; an existing folder is fine. Throws a
// QuillmarError when it cannot.
void prepareDirectory();
// Removes both updated files, ignoring every error, and always logs that it did.
void discardUpdated();

} // namespace LegalCorpusStore
