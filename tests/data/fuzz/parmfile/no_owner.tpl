no header at all
