#pragma once

#include <QString>

// The folder of the updated corpus and manifest copies: <program folder>/Gesetze.
namespace LegalCorpusStore {

QString directory();
QString updatedCorpusPath();   // directory() + "/LegalCorpus.deflate"
QString updatedManifestPath(); // directory() + "/LegalManifest.json"

// Creates directory() with its missing parents; an existing folder is fine. Throws a
// QuillmarError when it cannot.
void prepareDirectory();

} // namespace LegalCorpusStore
