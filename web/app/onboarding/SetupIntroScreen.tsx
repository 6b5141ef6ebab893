// The welcome step drawn before the setup's store has started (see setupIntro.ts): the same
// screen as the store draws, with the face at rest, Back held as on that step, and Start kept
// for the setup's screen.
import { SetupLayout } from "./SetupLayout";
import { askStart, SetupIntroStore } from "./setupIntro";
import { WelcomeCard } from "./WelcomeCard";

const nothing = () => undefined;

export default function SetupIntroScreen() {
  const language = SetupIntroStore((state) => state.language) ?? "uz";
  const asked = SetupIntroStore((state) => state.startAsked);
  return (
    <SetupLayout
      step="welcome"
      language={language}
      buttons={{ canGoBack: false, canProceed: true, loading: asked, goBack: nothing, proceed: askStart }}
    >
      <WelcomeCard language={language} still />
    </SetupLayout>
  );
}
