// What other features may use of the guard feature. Nothing yet: only the app composes it,
// through its registration. A name another feature needs is re-exported here, and only here.
export {};
