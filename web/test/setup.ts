// Shared set-up of the Vitest runs (jsdom).
