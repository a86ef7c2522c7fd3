// Placeholder until the hardware layer lands.
