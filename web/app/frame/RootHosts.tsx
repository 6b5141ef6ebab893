// The screens the main window keeps beside the frame: the task editor, the note editors, the
// moments dialog and the support screen, each shown while its state says so.
import { Suspense, type ReactNode } from "react";
import { useTranslate } from "../../shared/settings/settingsStore";
import { Dialog } from "../../shared/kit/Dialog";
import { lazyComponent, LoadBoundary } from "./lazyComponent";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { UiStore } from "./uiStore";
import type { ComponentLoader } from "../../shared/feature/screens";
import type { FrameRegistry } from "./registry";
import { MomentsStore } from "../../productivity/statistics/momentsStore";
import { TaskEditorStore } from "../../productivity/tasks/taskEditorStore";

interface HostedProps<P> {
  name: string;
  loader: ComponentLoader<P>;
  props: P;
  // Mounted for the window's life, drawing only once asked: its code is no reason to fetch
  // the icon table.
  alwaysMounted?: boolean;
}

function Hosted<P extends object>({ name, loader, props, alwaysMounted = false }: HostedProps<P>) {
  const Screen = lazyComponent(loader, !alwaysMounted);
  return (
    <LoadBoundary name={name} fallback={null}>
      <Suspense fallback={null}>
        <Screen {...props} />
      </Suspense>
    </LoadBoundary>
  );
}

// Until the support screen is part of the program, opening support shows its title only.
function SupportPlaceholder({ onClose }: { onClose(): void }) {
  const t = useTranslate();
  return <Dialog open onClose={onClose} title={t("support.title")} width={460} closeLabel={t("common.close")} />;
}

export function RootHosts({ registry }: { registry: FrameRegistry }) {
  const taskEditor = TaskEditorStore((state) => state.editor);
  const moments = MomentsStore((state) => state.moments);
  const standing = UiStore((state) => state.standingScreensMounted);
  const support = FrameLinkStore((links) => links.support);
  const supportShown = useLinked(support.state, (state) => state.isPresented, false);
  const closeSupport = () => support.dismiss();

  let supportScreen: ReactNode = null;
  if (supportShown) {
    supportScreen = registry.support ? (
      <Hosted name="the support screen" loader={registry.support} props={{ onClose: closeSupport }} />
    ) : (
      <SupportPlaceholder onClose={closeSupport} />
    );
  }

  return (
    <>
      {taskEditor && registry.taskEditor ? (
        <Hosted
          key={taskEditor.id}
          name="the task editor"
          loader={registry.taskEditor}
          props={{ editor: taskEditor, onClose: TaskEditorStore.closeTaskEditor }}
        />
      ) : null}
      {standing && registry.noteEditorHost ? <Hosted name="the note editor" loader={registry.noteEditorHost} props={{}} alwaysMounted /> : null}
      {standing && registry.quickNoteEditor ? (
        <Hosted name="the quick-note editor" loader={registry.quickNoteEditor} props={{}} alwaysMounted />
      ) : null}
      {moments !== null && registry.moments ? (
        <Hosted
          name="the moments dialog"
          loader={registry.moments}
          props={{ snapshot: moments, onClose: MomentsStore.closeMoments }}
        />
      ) : null}
      {supportScreen}
    </>
  );
}
