import { createRoot } from "react-dom/client";
import { App } from "./shell/App";
import "./styles/app.css";

createRoot(document.getElementById("root")!).render(<App />);
