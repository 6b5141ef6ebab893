// Stands in for a section's page until that page is part of the program: its title and
// nothing that pretends to be content.
import { PageShell } from "../../shared/kit/PageShell";
import { useTranslate } from "../../shared/settings/settingsStore";

export function PlaceholderPage({ titleKey }: { titleKey: string }) {
  const t = useTranslate();
  return <PageShell title={t(titleKey)} />;
}
