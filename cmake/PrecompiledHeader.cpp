// The unit that builds the precompiled header every Kavro target reuses.
