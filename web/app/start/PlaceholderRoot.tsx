// Stands in for the main window's frame until the shell provides its root component.
import "./placeholder-root.css";

export function PlaceholderRoot() {
  return (
    <main className="placeholder-root">
      <img className="placeholder-root-icon" src="/assets/app-icon.png" alt="" width={64} height={64} />
      <h1 className="placeholder-root-name">Qorvex</h1>
    </main>
  );
}
