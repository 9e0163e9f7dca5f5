// Stands for a source outside the codecs; the privacy checks borrow its include roots.
