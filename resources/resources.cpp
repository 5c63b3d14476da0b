// Anchor for the static resource library; the data is registered by Q_INIT_RESOURCE at start.
