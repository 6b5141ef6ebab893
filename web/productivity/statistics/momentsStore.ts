// The statistics snapshot whose moments are open in the moments dialog, or null.
import { createStore, type Store } from "../../shared/kit/store";
import type { MomentsSnapshot } from "../../shared/feature/screens";

export interface MomentsState {
  moments: MomentsSnapshot | null;
}

export interface MomentsActions {
  openMoments(snapshot: MomentsSnapshot): void;
  closeMoments(): void;
}

export type MomentsStoreApi = Store<MomentsState> & MomentsActions;

export function createMomentsStore(): MomentsStoreApi {
  const store = createStore<MomentsState>(() => ({ moments: null }));
  const actions: MomentsActions = {
    openMoments: (snapshot) => store.setState({ moments: snapshot }),
    closeMoments: () => store.setState({ moments: null }),
  };
  return Object.assign(store, actions);
}

// The main window's moments dialog.
export const MomentsStore: MomentsStoreApi = createMomentsStore();
