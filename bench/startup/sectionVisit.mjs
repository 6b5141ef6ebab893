import { personClick } from "./personClick.mjs";

// Page script that defines `frame()` (the next display frame, and the task after it) and
// `openSection(section)`: a person's click on the sidebar's row of a section, then waiting
// until that section's page is in the document with content and laid out. The page shown
// before is marked first, so a view that stays in place is not taken for the new one; a click
// that leaves it in place (the section already shown) is an error, not a long wait.
export const sectionVisitScript = `
  const labels = { today: "Today", tasks: "Tasks", calendar: "Calendar", focus: "Focus", habits: "Habits",
    notes: "Notes", statistics: "Statistics", settings: "Settings" };
  const rowOf = (section) => [...document.querySelectorAll(".nav-row")].find(
    (row) => (row.querySelector(".nav-label")?.textContent ?? row.getAttribute("aria-label")) === labels[section]);
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const click = ${personClick};
  async function openSection(section) {
    document.querySelector(".view-enter")?.setAttribute("data-bench-old", "");
    const shown = () => {
      const view = document.querySelector(".view-enter");
      return view && !view.hasAttribute("data-bench-old") && view.childElementCount > 0;
    };
    click(rowOf(section));
    for (let i = 0; i < 3000 && !shown(); i++) await new Promise((r) => setTimeout(r, 0));
    if (!shown()) throw new Error("the " + section + " page did not come up");
    void document.body.offsetHeight;
  }`;
