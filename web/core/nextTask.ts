// Resolves in a later task of the page, so that what waits meanwhile (input, drawing) runs
// between the steps of long work.
export const nextTask = (): Promise<void> => new Promise<void>((resolve) => setTimeout(resolve, 0));
